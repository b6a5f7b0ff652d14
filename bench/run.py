#!/usr/bin/python3
"""Benchmarks of the suite: every program's whole job against `cat` (and its
peer tool where it has one), also with processors kept busy and on a tmpfs;
the time from Start to the job's first read, a stop's time and how long the
window leaves events waiting; the engine's kernels against VOLK and SciPy;
and each job's peak memory on a 1x and a 4x sparse input. Prints one table.

The jobs run in their windows on an X display of their own (Xvfb), as a user
sees them: the window shown and painted, Start pressed, until the end
message; once more with the window hidden (nothing painted), and once pressed
again during the job (the stop: from when that press was due to the end
message). Every job also gives the time from the Start press to its first
read of an input (the start) and the longest an event posted to its window's
thread waited (the answer). The stops run again right after 1.5 GB were
written (not yet on the disk), with "Params/BlockSize" 64 and 4096, and on a
tmpfs; the jobs and cat once more with a quarter of the processors kept busy.

Speeds are compared only as ratios measured in this run: the runs of a job and
of its references alternate (A/B/A/B...), and each figure is the median of its
rounds; every round's seconds go to stderr. Outputs are deleted and the page
cache is written back (sync) before every timed run, so each starts from the
same state. Reading the input alone and writing the job's output bytes alone
are timed in the same rounds, so that a miss can be set against the disk.

Started by bench/run.sh, which builds build-bench/ first.
"""
import argparse
import collections
import json
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MiB = 1 << 20
GiB = 1 << 30
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="build folder (with bin/)")
    p.add_argument("--data", default=os.environ.get("QX_BENCH_DIR"),
                   help="folder for the data (default $QX_BENCH_DIR or <build>/bench-data)")
    p.add_argument("--tmpfs", metavar="DIR",
                   help="tmpfs for the tmpfs rounds, a folder of the run's own made in it (default /dev/shm "
                        "when it is a tmpfs; '' for none)")
    p.add_argument("--no-tmpfs", dest="tmpfs", action="store_const", const="", help="no tmpfs rounds")
    p.add_argument("--size", type=int, default=1024, help="MiB of the IQ input (default 1024)")
    p.add_argument("--rounds", type=int, default=3, help="alternating rounds per job (default 3)")
    p.add_argument("--only", nargs="*", help="programs to run (default all); kernels with 'kernels'")
    p.add_argument("--keep", action="store_true", help="keep the generated inputs")
    return p.parse_args()


# ---------------------------------------------------------------- the programs

# The goals every job is held to besides its speed.
SHOWN_HIDDEN = 0.05        # shown and hidden window within 5 % of each other
START_LIMIT = 0.050        # seconds from the Start press to the first read of an input (median)
STOP_LIMIT = 0.100         # seconds from the stop's press to the end message (median)
STOP_SLOWEST = 0.200       # and the slowest stop
ANSWER_LIMIT = 0.050       # the longest an event posted to the window's thread waits during a job
BUSY_SLOWER = 1.5          # a job's time with processors kept busy, at most this times its idle time
BUSY_RATIO_DROP = 0.2      # the ratio to cat of BUSY_KEEPS_RATIO under load: at most this below idle
BUSY_KEEPS_RATIO = ("qxFreqShift", "qxLowpass", "qxTapFilter")
TMPFS_GOAL = 1.2           # qxMirror's and qxBitOrder's speed against cat with both on a tmpfs
STOP_AFTER_MS = 100        # the stop's press: this long after the double-click interval
DIRTY_BYTES = 1500 * 1000 * 1000  # written without a sync just before one stop
BLOCK_SIZES = (64, 4096)   # "Params/BlockSize" of the block size rounds
BLOCK_INPUT = 256 * MiB    # and their whole jobs' sparse inputs
BUSY_SHARE = 4             # the busy rounds: one processor in this many kept busy
MEMORY_SLACK = 64 * MiB    # peak resident size at most the job's buffers plus this
MEMORY_SPREAD = 2 * MiB    # and the same, within this, on a 4x larger input
SPARSE_FACTORS = (1, 4)    # the memory runs' input sizes
# The stops' inputs: sparse, 4x the inputs of a 1 GiB IQ input (or of --size
# if larger), so that the job still runs when the stop's press comes.
STOP_FACTOR, STOP_BASE = 4, 1024 * MiB

# The job's buffers, as the programs allocate them: the runner's blocks go
# round a job, each with the buffers its program gives a block.
JOB_BLOCKS = 4


def shell_constant(name):
    """A block size as the shell defines it (shell/suite.h)."""
    import re
    with open(os.path.join(ROOT, "shell", "suite.h")) as f:
        return int(re.search(r"\b%s\s*=\s*(\d+)" % name, f.read()).group(1))


def reads_block_size(name):
    """Whether the program reads "Params/BlockSize" (its window says so to the shell)."""
    with open(os.path.join(ROOT, "tools", name, "mainwindow.cpp")) as f:
        return "ToolIdentity::ReadsBlockSize" in f.read()


DEFAULT_BLOCK = shell_constant("kDefaultBlockSize")  # "Params/BlockSize" when not set
COPY_BLOCK = shell_constant("kLargeBlockSize")       # the FIR programs' block and the byte copies' buffer
LEAST_READ = shell_constant("kLeastReadSize")        # a job reads several small blocks at a time


def read_size(block):
    """Bytes a block job reads at a time for blocks of `block` bytes."""
    return block * max(1, LEAST_READ // block)


class Program:
    """One program's job: its fields, the input it reads, its own buffers and its goal.

    fields(inputs) gives the window's fields for a list of input paths; the
    speed goal is (reference, ratio): the job's speed at least ratio x the
    reference's (for "sox": the job's time at most ratio x SoX's)."""

    def __init__(self, name, data, fields, buffers, goal=None, inputs=1, peer=None, tmpfs_goal=None):
        self.name, self.data, self.fields = name, data, fields
        self.buffers, self.goal, self.inputs = buffers, goal, inputs
        self.peer = peer      # (label, command builder(input, output))
        self.tmpfs_goal = tmpfs_goal  # its speed against cat, both on a tmpfs
        self.block_sizes = BLOCK_SIZES if reads_block_size(name) else ()


def seek0(extra=None):
    return lambda ins: {"lineEditFileName": ins[0], "lineEditSeek": "0", **(extra or {})}


def taps_text(count):
    # A windowed-sinc-like set of coefficients; the values do not change the speed.
    return ",".join("%.6g" % ((1.0 + (k % 7) * 0.01) / count) for k in range(count))


SOX_RATES = ("9600", "8000")


def sox_command(sox):
    # The command qxRateConv builds (tools/qxRateConv/sox.cpp), run directly.
    def build(src, dst):
        stream = lambda rate: ["-t", "raw", "-b", "16", "-c", "2", "-r", rate, "-e", "signed-integer"]
        return [sox, "--ignore-length", "-S", *stream(SOX_RATES[0]), src, *stream(SOX_RATES[1]), dst]
    return build


def programs(sox):
    basenc_expand = lambda src, dst: ["basenc", "--base2lsbf", "-w0", src]
    basenc_compact = lambda src, dst: ["basenc", "-d", "--base2lsbf", src]
    # FIR: 10 MiB blocks, filtered in place (each thread's window is small)
    fir_buffers = JOB_BLOCKS * read_size(COPY_BLOCK)
    expand_block, compact_block = 128 * 1024, 8 * MiB  # bytes read per block; 8 times more or less made
    return [
        Program("qxMirror", "iq", seek0(), JOB_BLOCKS * read_size(DEFAULT_BLOCK), ("cat", 1.0),
                tmpfs_goal=TMPFS_GOAL),
        Program("qxFreqShift", "iq", seek0({"lineEditSamplerate": "1000000", "lineEditFreq": "123456"}),
                JOB_BLOCKS * read_size(DEFAULT_BLOCK), ("cat", 0.9)),
        Program("qxLevel", "iq", seek0({"lineEditMaximum": "16384"}), JOB_BLOCKS * read_size(DEFAULT_BLOCK),
                ("cat", 0.7)),
        Program("qxCombine", "iq", lambda ins: {"lineEditFileName1": ins[0], "lineEditFileName2": ins[1]},
                JOB_BLOCKS * 3 * read_size(DEFAULT_BLOCK), ("cat", 1.0), inputs=2),  # two input blocks and the sum
        Program("qxDeinterleave", "iq", seek0(), JOB_BLOCKS * 2 * read_size(DEFAULT_BLOCK), ("cat", 1.0)),  # I and Q halves
        Program("qxLowpass", "iq", lambda ins: {"lineEditFileName": ins[0], "lineEditSamplerateIn": "1000000",
                                                "lineEditBandwidthOut": "100000", "lineEditTaps": "64"},
                fir_buffers, ("cat", 0.8)),
        Program("qxTapFilter", "iq", lambda ins: {"lineEditFileName": ins[0], "textEditTaps": taps_text(1024)},
                fir_buffers, ("cat", 0.7)),
        Program("qxRateConv", "iq", lambda ins: {"lineEditFileName": ins[0], "lineEditSamplerateIn": SOX_RATES[0],
                                                 "lineEditSamplerateOut": SOX_RATES[1]},
                0, ("sox", 1.03), peer=("sox", sox_command(sox))),
        # 100 MiB parts, copied by the kernel (the copy buffer only where it cannot)
        Program("qxChunker", "iq", lambda ins: {"lineEditFileName": ins[0], "lineEditPartSize": "100",
                                                "comboBoxSize": "2"}, COPY_BLOCK, ("cat", 1.0)),
        Program("qxExtract", "iq", lambda ins: {"lineEditFileName": ins[0], "lineEditCutStart": "0",
                                                "lineEditCutSize": str(os.path.getsize(ins[0]))},
                COPY_BLOCK, ("cat", 1.0)),
        Program("qxBitExpand", "bytes", lambda ins: {"fileNameLineEdit": ins[0]},
                JOB_BLOCKS * (expand_block + 8 * expand_block), ("basenc", 3.0), peer=("basenc", basenc_expand)),
        Program("qxBitCompact", "text", lambda ins: {"fileNameLineEdit": ins[0]},
                JOB_BLOCKS * (compact_block + compact_block // 8), ("basenc", 4.0),
                peer=("basenc", basenc_compact)),
        Program("qxBitOrder", "iq", lambda ins: {"fileNameLineEdit": ins[0]}, JOB_BLOCKS * read_size(1000 * 1024),
                ("cat", 1.0), tmpfs_goal=TMPFS_GOAL),
    ]


# ---------------------------------------------------------------- the data

def write_random(path, size):
    import numpy as np
    rng = np.random.default_rng(8)
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 64 * MiB)
            f.write(rng.bytes(n))
            left -= n


def write_bit_text(path, source):
    # The bit text of the random bytes ("0"/"1", least significant bit first).
    import numpy as np
    with open(source, "rb") as src, open(path, "wb") as dst:
        while True:
            chunk = src.read(8 * MiB)
            if not chunk:
                break
            bits = np.unpackbits(np.frombuffer(chunk, dtype=np.uint8), bitorder="little")
            dst.write((bits + ord("0")).tobytes())


class Data:
    """The generated inputs in the data folder; sizes scale with --size."""

    def __init__(self, folder, size):
        self.folder, self.size = folder, size
        self.paths = {
            "iq": [os.path.join(folder, "random.iq"), os.path.join(folder, "random2.iq")],
            "bytes": [os.path.join(folder, "random.dat")],
            "text": [os.path.join(folder, "random_text.txt")],
        }
        self.sizes = self.sizes_at(size)

    def inputs_of(self, program):
        return self.paths[program.data][:program.inputs]

    @staticmethod
    def sizes_at(size):
        """The inputs' sizes by kind for an IQ input of `size` bytes."""
        return {"iq": size, "bytes": size // 8, "text": size}

    def make(self):
        os.makedirs(self.folder, exist_ok=True)
        # inputs, the bytes written before a stop, the largest output (of a job
        # or of a stop that came too late), slack
        need_free(self.folder, 3.2 * self.size + DIRTY_BYTES + largest_stop_output(self.size) + GiB)
        # Inputs kept from an earlier run (--keep) are used again.
        ready = lambda kind: all(os.path.exists(p) and os.path.getsize(p) == self.sizes[kind]
                                 for p in self.paths[kind])
        if not ready("iq"):
            for path in self.paths["iq"]:
                write_random(path, self.size)
        if not ready("bytes") or not ready("text"):
            write_random(self.paths["bytes"][0], self.sizes["bytes"])
            write_bit_text(self.paths["text"][0], self.paths["bytes"][0])

    def remove(self):
        for paths in self.paths.values():
            remove_files(paths)


def largest_stop_output(size):
    # An output's room is set aside whole when its job starts.
    return STOP_FACTOR * max(size, STOP_BASE)


def need_free(folder, wanted):
    free = shutil.disk_usage(folder).free
    if free < wanted:
        sys.exit("bench: %.1f GiB free in %s, %.1f GiB needed" % (free / GiB, folder, wanted / GiB))


def remove_files(paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)


class Tmpfs:
    """A folder of the benchmark's own (`folder`) on a tmpfs (`base`: `place`,
    or /dev/shm when that is a tmpfs), removed at the end; None when `place`
    is empty or /dev/shm is not a tmpfs."""

    def __init__(self, place, size):
        self.folder, self.base, self.place, self.size = None, None, place, size

    def __enter__(self):
        if self.place == "":
            return self
        base = self.place or "/dev/shm"
        kind = subprocess.run(["stat", "-f", "-c", "%T", base], stdout=subprocess.PIPE, text=True).stdout.strip()
        if kind != "tmpfs":
            if self.place:
                sys.exit("bench: %s is not a tmpfs" % base)
            print("bench: /dev/shm is not a tmpfs: no tmpfs rounds", file=sys.stderr)
            return self
        # a copy of the IQ input, the job's and cat's outputs, the largest stop output, slack
        need_free(base, 3 * self.size + largest_stop_output(self.size) + GiB)
        self.base, self.folder = base, tempfile.mkdtemp(prefix="qx-bench-", dir=base)
        return self

    def __exit__(self, *exc):
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False


# ---------------------------------------------------------------- the display

class XServer:
    """An X server of the benchmark's own (Xvfb) on the first free display
    from :99, no TCP; ended when the benchmark ends, on error too."""

    def __init__(self):
        self.process, self.display = None, None

    def __enter__(self):
        for number in range(99, 121):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            if self._start(number):
                return self
        raise RuntimeError("no X display could be started (Xvfb, displays :99 to :120)")

    def _start(self, number):
        # Xvfb writes the display's number to -displayfd once it accepts connections.
        ready_r, ready_w = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(ready_w), "-nolisten", "tcp", "-noreset",
             "-screen", "0", "1920x1080x24"],
            pass_fds=(ready_w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
        os.close(ready_w)
        try:
            readable, _, _ = select.select([ready_r], [], [], 15)
            answer = os.read(ready_r, 64) if readable else b""
        finally:
            os.close(ready_r)
        if answer.strip():
            self.display = ":%d" % number
            return True
        self._end()  # taken meanwhile, or not started in time
        return False

    def _end(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def __exit__(self, *exc):
        self._end()
        return False

    def env(self, **extra):
        """The environment of a job on this display."""
        env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", **extra)
        env.pop("WAYLAND_DISPLAY", None)
        return env


def die_with_parent():
    # The X server ends with the benchmark even if it is killed.
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


# ---------------------------------------------------------------- running

class Folder:
    """Deletes whatever a run created in the data folder (outputs, part folders)."""

    def __init__(self, folder):
        self.folder = folder
        self.before = set(os.listdir(folder))
        self.inodes = {name: os.stat(os.path.join(folder, name)).st_ino for name in self.before}

    def created_bytes(self):
        """What the last run wrote: its new files, and files it put in place
        of ones that were there (an output left by an interrupted run)."""
        total = 0
        for name in os.listdir(self.folder):
            if name in self.before and os.stat(os.path.join(self.folder, name)).st_ino == self.inodes[name]:
                continue
            path = os.path.join(self.folder, name)
            if os.path.isdir(path):
                total += sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(path) for f in fs)
            else:
                total += os.path.getsize(path)
        return total

    def clean(self):
        for name in set(os.listdir(self.folder)) - self.before:
            path = os.path.join(self.folder, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        os.sync()


def warm(paths):
    for p in paths:
        with open(p, "rb") as f:
            while f.read(16 * MiB):
                pass


JobRun = collections.namedtuple("JobRun", "seconds peak start answer")


def run_job(bench_bin, program, inputs, env, mode=()):
    """jobrun_<program> with its mode (--setting Key=Value, --hidden, --stop-after ms): its
    seconds, peak bytes, start (seconds to its first read of an input, inf when none came)
    and answer (the longest wait of an event posted to its window's thread, seconds)."""
    args = [os.path.join(bench_bin, "jobrun_" + program.name), *mode]
    args += ["%s=%s" % kv for kv in program.fields(inputs).items()]
    r = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    parts = r.stdout.split()
    if r.returncode != 0 or len(parts) < 5:
        raise RuntimeError("%s %s failed: %s %s" % (program.name, " ".join(mode), r.stdout.strip(),
                                                     r.stderr.strip()))
    start = float(parts[2])
    return JobRun(float(parts[0]), int(parts[1]) * 1024, start if start >= 0 else float("inf"), float(parts[3]))


def run_command(argv, output):
    """Times a command that writes output, itself or (when argv does not name it) on stdout."""
    with open(os.devnull if output in argv else output, "wb") as out:
        t = time.perf_counter()
        subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - t


def dd_zeros(path, n_bytes):
    """The dd command that writes n_bytes of zeros (in whole MiB) to path."""
    return ["dd", "if=/dev/zero", "of=" + path, "bs=1M", "count=%d" % -(-n_bytes // MiB), "status=none"]


def stop_input_sizes(data):
    return {kind: STOP_FACTOR * size for kind, size in Data.sizes_at(max(data.size, STOP_BASE)).items()}


def sparse_inputs(program, folder, size, label):
    """The program's inputs as sparse files (zeros) of `size` bytes each."""
    paths = []
    for i in range(program.inputs):
        path = os.path.join(folder, "sparse%d_%s.dat" % (i, label))
        with open(path, "wb") as f:
            f.truncate(size)
        paths.append(path)
    return paths


STOP = ["--stop-after", str(STOP_AFTER_MS)]


def block_setting(size):
    return ["--setting", "Params/BlockSize=%d" % size]


def block_place(size):
    return "block %d" % size


class Spinners:
    """Plain shell loops, each keeping one processor busy, while in the with
    block: ended on the way out (errors and signals too) and with the
    benchmark should it be killed."""

    def __init__(self, count):
        self.count, self.processes = count, []

    def __enter__(self):
        for _ in range(self.count):
            self.processes.append(subprocess.Popen(["sh", "-c", "while :; do :; done"],
                                                   preexec_fn=die_with_parent))
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            p.kill()
        for p in self.processes:
            p.wait()
        return False


def processors():
    return len(os.sched_getaffinity(0))


def busy_processors():
    return max(1, processors() // BUSY_SHARE)


class Runs:
    """One program's timed runs, each after its folder was cleaned (outputs
    deleted, sync): every run's seconds, and every job's figures, by (place,
    kind). A place is a row of the table: "" the data folder at the default
    block size, "tmpfs", block_place(size)."""

    def __init__(self, program, bench_bin, env):
        self.program, self.bench_bin, self.env = program, bench_bin, env
        self.seconds = collections.defaultdict(list)
        self.jobs = collections.defaultdict(list)

    def command(self, key, folder, argv, output):
        folder.clean()
        self.seconds[key].append(run_command(argv, output))

    def job(self, key, folder, inputs, mode=(), env=None, before=None):
        """A job; `before` runs after the clean, just before it."""
        folder.clean()
        if before:
            before()
        run = run_job(self.bench_bin, self.program, inputs, env or self.env, mode)
        self.seconds[key].append(run.seconds)
        self.jobs[key].append(run)
        return run

    def median(self, kind, place=""):
        return statistics.median(self.seconds[(place, kind)])

    def at(self, place):
        """Every job run at the place."""
        return [run for (p, _), runs in self.jobs.items() if p == place for run in runs]

    def report(self):
        """Every round's seconds, and the jobs' start and answer, on stderr."""
        name = lambda key: " ".join(k for k in key if k)
        print("bench:   seconds %s" % {name(k): ["%.3f" % t for t in v] for k, v in self.seconds.items()},
              file=sys.stderr)
        print("bench:   start / answer ms %s" % {
            name(k): ["%.1f / %.1f" % (r.start * 1e3, r.answer * 1e3) for r in v] for k, v in self.jobs.items()},
              file=sys.stderr)


def measure(program, data, bench_bin, rounds, xserver, tmpfs):
    """Alternating rounds of cat, the peer (if any), the job, the job with its
    window hidden (nothing painted), a stop, reading the input alone and
    writing the job's output bytes alone; a stop right after DIRTY_BYTES were
    written; stops and a whole job at the other block sizes (if the program
    reads one); cat and the job with processors kept busy; the tmpfs rounds;
    then the peak memory on sparse inputs.

    The stops run on large sparse inputs, so that the job still runs when
    the stop's press comes (after the double-click interval)."""
    inputs = data.inputs_of(program)
    in_bytes = sum(os.path.getsize(p) for p in inputs)
    sparse = {factor: sparse_inputs(program, data.folder, data.sizes[program.data] * factor, "%dx" % factor)
              for factor in SPARSE_FACTORS}
    sparse["stop"] = sparse_inputs(program, data.folder, stop_input_sizes(data)[program.data], "stop")
    if program.block_sizes:
        sparse["block"] = sparse_inputs(program, data.folder, Data.sizes_at(BLOCK_INPUT)[program.data], "block")
    folder = Folder(data.folder)
    cat_out = os.path.join(data.folder, "cat.out")
    dirty = os.path.join(data.folder, "dirty.scratch")
    runs = Runs(program, bench_bin, xserver.env())
    out_bytes = 0
    try:
        warm(inputs)
        for _ in range(rounds):
            runs.command(("", "cat"), folder, ["cat", *inputs], cat_out)
            if program.peer:
                runs.command(("", "peer"), folder, program.peer[1](inputs[0], cat_out), cat_out)
            runs.job(("", "job"), folder, inputs)
            out_bytes = folder.created_bytes()
            runs.job(("", "hidden"), folder, inputs, ["--hidden"])
            runs.job(("", "stop"), folder, sparse["stop"], STOP)
            runs.command(("", "read"), folder, ["cat", *inputs], os.devnull)
            runs.command(("", "write"), folder, dd_zeros(cat_out, out_bytes), os.devnull)
        # One more stop while the page cache holds DIRTY_BYTES not yet written
        # back (the scratch file goes with the next clean).
        dirty_stop = runs.job(("", "stop"), folder, sparse["stop"], STOP, before=lambda: subprocess.run(
            dd_zeros(dirty, DIRTY_BYTES), check=True)).seconds
        for _ in range(rounds):
            for size in program.block_sizes:
                runs.job((block_place(size), "stop"), folder, sparse["stop"], block_setting(size) + STOP)
        for size in program.block_sizes:
            runs.job((block_place(size), "job"), folder, sparse["block"], block_setting(size))
        with Spinners(busy_processors()):
            for _ in range(rounds):
                runs.command(("", "busy cat"), folder, ["cat", *inputs], cat_out)
                runs.job(("", "busy job"), folder, inputs)
        if tmpfs.folder:
            measure_tmpfs(program, data, runs, tmpfs.folder, rounds)
        # Memory with the window shown, but without Qt's GL integration: a
        # widgets window paints without it, and the GL driver it would load
        # (with Mesa's software renderer, some 45 MiB of LLVM's code) is not the job's.
        env = xserver.env(QT_XCB_GL_INTEGRATION="none")
        peaks = [runs.job(("", "memory"), folder, sparse[factor], env=env).peak for factor in SPARSE_FACTORS]
    finally:
        folder.clean()
        for paths in sparse.values():
            remove_files(paths)
    runs.report()
    return {"bytes": in_bytes, "out_bytes": out_bytes, "runs": runs, "dirty_stop": dirty_stop, "peaks": peaks}


def measure_tmpfs(program, data, runs, tmpfs, rounds):
    """Stops on sparse inputs on the tmpfs, their outputs there too; for a
    program with a tmpfs goal, its job against cat on a copy of its input
    there, in the same alternating rounds."""
    stops = sparse_inputs(program, tmpfs, stop_input_sizes(data)[program.data], "stop")
    copies = []
    if program.tmpfs_goal:
        for path in data.inputs_of(program):
            copies.append(os.path.join(tmpfs, os.path.basename(path)))
            shutil.copyfile(path, copies[-1])
    folder = Folder(tmpfs)
    cat_out = os.path.join(tmpfs, "cat.out")
    try:
        for _ in range(rounds):
            if copies:
                runs.command(("tmpfs", "cat"), folder, ["cat", *copies], cat_out)
                runs.job(("tmpfs", "job"), folder, copies)
            runs.job(("tmpfs", "stop"), folder, stops, STOP)
    finally:
        folder.clean()
        remove_files(stops + copies)


# ---------------------------------------------------------------- kernels

KERNEL_ROWS = [
    # (label, ours, peer label, peer benchmark, goal ratio or None)
    ("int16 -> float", "ours_int16ToFloat", "VOLK", "volk_int16ToFloat", None),
    ("float -> int16 (ours truncates, VOLK rounds)", "ours_floatToInt16Truncate", "VOLK", "volk_floatToInt16", None),
    ("spectrum inversion on IQ bytes (qxMirror)", "ours_invertIqBlock", "VOLK convert+conjugate+convert",
     "volk_invertIq", None),
    ("level scaling on int16 (qxLevel)", "ours_scaleInt16", "VOLK convert+multiply+convert", "volk_scaleInt16",
     None),
    ("I/Q split (qxDeinterleave)", "ours_splitComplex", "VOLK deinterleave", "volk_deinterleave", None),
    ("saturating sum (qxCombine)", "ours_addSaturate", None, None, None),
    ("peak magnitude (qxLevel)", "ours_peakMagnitude", None, None, None),
    ("oscillator, one thread", "ours_generateTone", None, None, None),
    ("frequency shift on IQ bytes (qxFreqShift)", "ours_shiftIq", "VOLK convert+rotator+convert", "volk_shiftIq",
     None),
    ("FIR 16 taps", "ours_fir/16", "VOLK direct FIR", "volk_firDirect/16", None),
    ("FIR 64 taps", "ours_fir/64", "VOLK direct FIR", "volk_firDirect/64", 2.0),
    ("FIR 256 taps", "ours_fir/256", "VOLK direct FIR", "volk_firDirect/256", None),
    ("FIR 1024 taps", "ours_fir/1024", "VOLK direct FIR", "volk_firDirect/1024", None),
    ("FIR 16 taps", "ours_fir/16", "scipy oaconvolve", "scipy/16", None),
    ("FIR 64 taps", "ours_fir/64", "scipy oaconvolve", "scipy/64", None),
    ("FIR 256 taps", "ours_fir/256", "scipy oaconvolve", "scipy/256", None),
    ("FIR 1024 taps", "ours_fir/1024", "scipy oaconvolve", "scipy/1024", 5.0),
    ("bit text expand (bytes in)", "ours_expandBits", None, None, None),
    ("bit text compact (bytes out)", "ours_compactBits", None, None, None),
    ("bit order reverse", "ours_reverseBits", None, None, None),
]

FIR_TAPS = (16, 64, 256, 1024)
FIR_SAMPLES = 262144


def run_kernels(bench_bin):
    r = subprocess.run([os.path.join(bench_bin, "kernels"), "--benchmark_format=json",
                        "--benchmark_min_time=0.2", "--benchmark_repetitions=3",
                        "--benchmark_enable_random_interleaving=true",
                        # the variant/... figures are for running `kernels` by hand
                        "--benchmark_filter=^(ours|volk)_"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
    rates = {}
    for b in json.loads(r.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rates[b["run_name"].replace("/real_time", "")] = b["items_per_second"]
    return rates


def run_scipy():
    """scipy.signal.oaconvolve on the kernels' block: complex64 samples, float32 taps."""
    import numpy as np
    from scipy import signal
    rng = np.random.default_rng(3)
    rates = {}
    for taps in FIR_TAPS:
        x = (rng.standard_normal(FIR_SAMPLES + taps - 1) + 1j * rng.standard_normal(FIR_SAMPLES + taps - 1))
        x = x.astype(np.complex64)
        h = np.full(taps, 1.0 / taps, dtype=np.float32)
        best = float("inf")
        spent = 0.0
        while spent < 1.0 or best == float("inf"):
            t = time.perf_counter()
            signal.oaconvolve(x, h, mode="valid")
            d = time.perf_counter() - t
            best, spent = min(best, d), spent + d
        rates["scipy/%d" % taps] = FIR_SAMPLES / best
    return rates


def kernel_rates(bench_bin):
    """Kernels and SciPy alternating twice; the better median of each."""
    rates = {}
    for _ in range(2):
        for got in (run_kernels(bench_bin), run_scipy()):
            for k, v in got.items():
                rates[k] = max(v, rates.get(k, 0.0))
    return rates


# ---------------------------------------------------------------- the table

# (key, heading) of each column, in order.
COLUMNS = [("what", "what"), ("speed", "speed"), ("reference", "reference"), ("ratio", "ratio"),
           ("goal", "goal"), ("result", "result"), ("hidden", "ratio, window hidden"),
           ("shown_hidden", "shown vs hidden (within %.0f %%)" % (SHOWN_HIDDEN * 100)),
           ("start", "start (median <= %.0f ms)" % (START_LIMIT * 1e3)),
           ("stop", "stop (median <= %.0f ms, max <= %.0f)" % (STOP_LIMIT * 1e3, STOP_SLOWEST * 1e3)),
           ("answer", "answer (<= %.0f ms)" % (ANSWER_LIMIT * 1e3)),
           ("busy", "busy / idle time (<= %.1f)" % BUSY_SLOWER), ("busy_ratio", "ratio busy (idle)"),
           ("disk", "reading / writing alone"), ("peaks", "peak RSS 1x / 4x (limit)"), ("memory", "memory")]


def row(*values, **named):
    """A table row: the first columns in order, the others by key."""
    r = dict(zip((key for key, _ in COLUMNS), values))
    r.update(named)
    return r


def fmt_rate(items_per_second):
    return "%.0f M/s" % (items_per_second / 1e6)


def mb_s(n_bytes, seconds):
    return "%.0f MB/s" % (n_bytes / seconds / 1e6)


def verdict(ok):
    return "pass" if ok else "FAIL"


def ms(seconds):
    return "%.1f ms" % (seconds * 1e3)


def place_cells(runs, place, dirty_stop=None):
    """The start (median of the place's stops), stop (median and slowest; the
    stop after DIRTY_BYTES were written named too) and answer (the largest of
    all the place's jobs) cells of a place's row."""
    stops = runs.jobs[(place, "stop")]
    start = statistics.median(r.start for r in stops)
    stop, slowest = statistics.median(r.seconds for r in stops), max(r.seconds for r in stops)
    answer = max(r.answer for r in runs.at(place))
    dirty = ", after %.1f GB written %.1f" % (DIRTY_BYTES / 1e9, dirty_stop * 1e3) if dirty_stop is not None else ""
    return {"start": "%s %s" % (ms(start), verdict(start <= START_LIMIT)),
            "stop": "%s (max %.1f%s) %s" % (ms(stop), slowest * 1e3, dirty,
                                            verdict(stop <= STOP_LIMIT and slowest <= STOP_SLOWEST)),
            "answer": "%s %s" % (ms(answer), verdict(answer <= ANSWER_LIMIT))}


def against_cat(n_bytes, job, cat, goal=None):
    """The speed, reference, ratio, goal and result cells of a job against cat."""
    ratio = cat / job
    return (mb_s(n_bytes, job), "cat " + mb_s(n_bytes, cat), "%.3f" % ratio,
            ">= %.1f x cat" % goal if goal else "", verdict(ratio >= goal) if goal else "")


def job_rows(program, m):
    runs, peaks = m["runs"], m["peaks"]
    med = runs.median
    rows = []
    ratio_cat = med("cat") / med("job")
    mem_limit = program.buffers + MEMORY_SLACK
    mem_ok = max(peaks) <= mem_limit and max(peaks) - min(peaks) <= MEMORY_SPREAD
    shown_hidden = med("job") / med("hidden") - 1
    busy = med("busy job") / med("job")
    busy_ratio = med("busy cat") / med("busy job")
    cat_goal = program.goal[1] if program.goal[0] == "cat" else None
    rows.append(row(program.name + " job", *against_cat(m["bytes"], med("job"), med("cat"), cat_goal),
                    "%.3f" % (med("cat") / med("hidden")),
                    shown_hidden="%+.1f %% %s" % (shown_hidden * 100, verdict(abs(shown_hidden) <= SHOWN_HIDDEN)),
                    busy="%.2f %s" % (busy, verdict(busy <= BUSY_SLOWER)),
                    busy_ratio="%.3f (%.3f)%s" % (busy_ratio, ratio_cat,
                                                  " " + verdict(busy_ratio >= ratio_cat - BUSY_RATIO_DROP)
                                                  if program.name in BUSY_KEEPS_RATIO else ""),
                    disk="%s / %s" % (mb_s(m["bytes"], med("read")), mb_s(m["out_bytes"], med("write"))),
                    peaks="%.1f / %.1f MiB (<= %.0f)" % (peaks[0] / MiB, peaks[1] / MiB, mem_limit / MiB),
                    memory=verdict(mem_ok), **place_cells(runs, "", m["dirty_stop"])))
    if program.peer:
        label = program.peer[0]
        if label == "sox":
            factor = med("job") / med("peer")
            rows.append(row(program.name + " wall time", "%.2f s" % med("job"), "SoX directly %.2f s" % med("peer"),
                            "%.3f" % factor, "<= %.2f x SoX" % program.goal[1], verdict(factor <= program.goal[1])))
        else:
            ratio = med("peer") / med("job")
            rows.append(row(program.name + " job", mb_s(m["bytes"], med("job")),
                            "basenc " + mb_s(m["bytes"], med("peer")), "%.2f" % ratio,
                            ">= %.1f x basenc" % program.goal[1], verdict(ratio >= program.goal[1]),
                            "%.2f" % (med("peer") / med("hidden"))))
    if runs.jobs.get(("tmpfs", "stop")):
        speed = against_cat(m["bytes"], med("job", "tmpfs"), med("cat", "tmpfs"), program.tmpfs_goal) \
            if program.tmpfs_goal else ()
        rows.append(row(program.name + " tmpfs", *speed, **place_cells(runs, "tmpfs")))
    for size in program.block_sizes:
        cells = place_cells(runs, block_place(size))
        rows.append(row("%s %s" % (program.name, block_place(size)), stop=cells["stop"], answer=cells["answer"]))
    return rows


def kernel_table_rows(rates):
    rows = []
    for label, ours, peer_label, peer, goal in KERNEL_ROWS:
        if ours not in rates:
            continue
        if peer:
            ratio = rates[ours] / rates[peer]
            rows.append(row("kernel " + label, fmt_rate(rates[ours]), peer_label + " " + fmt_rate(rates[peer]),
                            "%.2f" % ratio, ">= %.0f x %s" % (goal, peer_label) if goal else "",
                            verdict(ratio >= goal) if goal else ""))
        else:
            rows.append(row("kernel " + label, fmt_rate(rates[ours])))
    return rows


def print_table(rows):
    head = [heading for _, heading in COLUMNS]
    cells = [[r.get(key, "") for key, _ in COLUMNS] for r in rows]
    widths = [max(len(str(r[i])) for r in [head] + cells) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in cells:
        print(line(r))


# ---------------------------------------------------------------- main

def end_on_signal(number, frame):
    sys.exit("bench: ended by signal %d" % number)  # the X server and the inputs go on the way out


def main():
    args = parse_args()
    bench_bin = os.path.join(args.build, "bin")
    folder = os.path.abspath(args.data or os.path.join(args.build, "bench-data"))
    data = Data(folder, args.size * MiB)
    wanted = set(args.only) if args.only else None
    all_programs = programs(os.path.join(bench_bin, "sox", "sox"))
    selected = [p for p in all_programs if wanted is None or p.name in wanted]
    tmpfs = Tmpfs(args.tmpfs, data.size)
    rows = []
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, end_on_signal)

    print("bench: generating %d MiB inputs in %s" % (args.size, folder), file=sys.stderr)
    data.make()
    try:
        if selected:
            with XServer() as xserver, tmpfs:
                print("bench: X display %s (Xvfb)%s" % (
                    xserver.display, ", tmpfs %s" % tmpfs.folder if tmpfs.folder else ""), file=sys.stderr)
                for program in selected:
                    print("bench: %s" % program.name, file=sys.stderr)
                    rows += job_rows(program, measure(program, data, bench_bin, args.rounds, xserver, tmpfs))
        if wanted is None or "kernels" in wanted:
            print("bench: kernels", file=sys.stderr)
            rates = kernel_rates(bench_bin)
            rows += kernel_table_rows(rates)
    finally:
        if not args.keep:
            data.remove()
    print()
    print_table(rows)
    stop_sizes = stop_input_sizes(data)
    print()
    print("Inputs: %d MiB random IQ (qxCombine: two of them, against cat of both), %d MiB random bytes "
          "for qxBitExpand, their %d MiB bit text for qxBitCompact; medians of %d alternating rounds. "
          "Each job runs in its window on an X display (Xvfb), shown and painted before Start is "
          "pressed, until its end message. 'Ratio, window hidden': the same job with its window never "
          "shown, so that nothing is painted (against basenc in the basenc rows); 'shown vs hidden': "
          "the shown window's time against the hidden one's. Stop: Start pressed again %d ms after the "
          "double-click interval, on sparse inputs of %d MiB (qxBitExpand: %d MiB), from the time that "
          "press was due (a window that does not answer takes it late) until the end message (median "
          "and slowest); in the job rows one more stop right after %.1f GB were written to the data "
          "folder without a sync. Start: from the Start press to the job's first read of an input (by "
          "the program or SoX; inotify), median of the stops. Answer: the longest an event posted to the "
          "window's thread every 5 ms waited, from the Start press to the end message, the largest of "
          "all the row's jobs (job rows: the jobs, hidden, stops, busy and memory runs at the default "
          "block size; tmpfs rows: the tmpfs jobs and stops; 'block' rows: \"Params/BlockSize\" set, "
          "their stops and one whole job on sparse inputs of %d MiB). Busy: the job and cat again with "
          "%d of %d processors kept busy by shell loops: the job's time against its idle time, and its "
          "ratio to cat against the idle ratio (qxFreqShift and the FIR jobs held to at most %.1f below "
          "it). Tmpfs rows: input and output on a tmpfs (%s): the stops, and qxMirror and qxBitOrder "
          "against cat on a copy of the IQ input there. "
          "Reading / writing alone: cat of the input to /dev/null, and dd of as many zero bytes as "
          "the job wrote (qxLevel reads its input twice). Memory: peak resident size (window shown, "
          "without Qt's GL integration) on sparse inputs of the input's size and %d times it, held "
          "to the job's buffers + %d MiB and to within %d MiB of each other." % (
              args.size, args.size // 8, args.size, args.rounds, STOP_AFTER_MS,
              stop_sizes["iq"] // MiB, stop_sizes["bytes"] // MiB, DIRTY_BYTES / 1e9, BLOCK_INPUT // MiB,
              busy_processors(), processors(), BUSY_RATIO_DROP, tmpfs.base or "none", max(SPARSE_FACTORS),
              MEMORY_SLACK // MiB, MEMORY_SPREAD // MiB))

if __name__ == "__main__":
    main()
