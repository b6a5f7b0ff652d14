#!/usr/bin/python3
"""The outputs of every program's job on fixed inputs and parameter sets, as
SHA-256 digests, one line per output file: compare two builds by diffing what
this prints for each (e.g. before and after a change that must not alter a
single output byte).

    bench/outputs.py --build build-bench > after.txt

The inputs are written into a temporary folder: random IQ of odd sizes, every
int16 value in I and in Q, a "wav" file with its header, empty and tiny files,
and bit text with foreign characters. Each job runs through jobrun_<program>
(bench/jobrun.cpp) with its window hidden; settings such as
"Params/BlockSize" are given with --setting.
"""
import argparse
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

MiB = 1 << 20


def make_inputs(folder):
    rnd = random.Random(12)
    files = {}

    def write(name, data):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        files[name] = path

    write("big.iq", rnd.randbytes(23 * MiB + 7))
    write("mid.iq", rnd.randbytes(3 * MiB + 5))
    write("one.iq", rnd.randbytes(MiB))
    write("tiny.iq", rnd.randbytes(5))
    write("empty.iq", b"")
    values = list(range(-32768, 32768))
    q = values[:]
    rnd.shuffle(q)
    write("every.iq", b"".join(struct.pack("<hh", i, v) for i, v in zip(values, q)))
    write("take.wav", rnd.randbytes(44) + rnd.randbytes(2 * MiB + 3))
    write("bytes.dat", rnd.randbytes(3 * MiB + 1001))
    bits = "".join(rnd.choice("01") for _ in range(8 * 4096 + 5))
    write("text.txt", (bits + "10000010\r\n" + "abcdefgh" + "1000001\n").encode() * 300 + b"0110")
    return files


def jobs(f):
    """(program, settings, fields) of every job."""
    out = []
    blocks = [None, 4096, 1001, 65540]
    for prog in ("qxMirror", "qxDeinterleave"):
        for name in ("big.iq", "mid.iq", "tiny.iq", "empty.iq", "every.iq", "take.wav"):
            for seek in ("0", "44", "3"):
                for b in blocks if name in ("mid.iq", "every.iq") else [None]:
                    out.append((prog, b, {"lineEditFileName": f[name], "lineEditSeek": seek}))
    for name in ("big.iq", "every.iq", "take.wav", "tiny.iq"):
        for rate, freq in (("8000", "1000"), ("1000000", "123456"), ("48000", "-7000"), ("8000", "9000"),
                           ("44100", "0")):
            for seek in ("0", "44"):
                for b in (None, 4096) if name == "every.iq" else (None,):
                    out.append(("qxFreqShift", b, {"lineEditFileName": f[name], "lineEditSamplerate": rate,
                                                   "lineEditFreq": freq, "lineEditSeek": seek}))
    for name in ("big.iq", "every.iq", "take.wav", "tiny.iq", "empty.iq"):
        for maximum in ("16384", "1400", "32767"):
            for seek in ("0", "44", "2"):
                for b in (None, 4096) if name == "every.iq" else (None,):
                    out.append(("qxLevel", b, {"lineEditFileName": f[name], "lineEditSeek": seek,
                                               "lineEditMaximum": maximum}))
    for a, b_ in (("big.iq", "mid.iq"), ("mid.iq", "big.iq"), ("every.iq", "tiny.iq"), ("tiny.iq", "every.iq"),
                  ("mid.iq", "mid.iq"), ("empty.iq", "mid.iq")):
        for b in (None, 4096, 1001):
            out.append(("qxCombine", b, {"lineEditFileName1": f[a], "lineEditFileName2": f[b_]}))
    for name in ("big.iq", "every.iq", "tiny.iq", "empty.iq", "take.wav"):
        for rate, bw, taps in (("1000000", "100000", "64"), ("9600", "8000", "5"), ("48000", "3000", "201")):
            out.append(("qxLowpass", None, {"lineEditFileName": f[name], "lineEditSamplerateIn": rate,
                                            "lineEditBandwidthOut": bw, "lineEditTaps": taps}))
        for taps in ("0.25, 0.5, 0.25", ",".join("%.6g" % ((1 + k % 7) / 900.0) for k in range(100)),
                     ",".join("%.6g" % ((1 + k % 5) / 4000.0) for k in range(1024))):
            out.append(("qxTapFilter", None, {"lineEditFileName": f[name], "textEditTaps": taps}))
    for name in ("mid.iq", "every.iq"):
        out.append(("qxRateConv", None, {"lineEditFileName": f[name], "lineEditSamplerateIn": "9600",
                                         "lineEditSamplerateOut": "8000"}))
    for name in ("big.iq", "bytes.dat", "tiny.iq", "empty.iq"):
        for size, unit in (("1", "2"), ("1000", "0"), ("7", "1"), ("3", "2")):
            out.append(("qxChunker", None, {"lineEditFileName": f[name], "lineEditPartSize": size,
                                            "comboBoxSize": unit}))
        total = os.path.getsize(f[name])
        for start, size in (("0", str(total)), ("3", "10485761"), ("10485760", "99999999"), ("5", "0"),
                            (str(total), "4"), ("-3", "20")):
            out.append(("qxExtract", None, {"lineEditFileName": f[name], "lineEditCutStart": start,
                                            "lineEditCutSize": size}))
    for name in ("bytes.dat", "tiny.iq", "empty.iq", "every.iq"):
        out.append(("qxBitExpand", None, {"fileNameLineEdit": f[name]}))
        out.append(("qxBitOrder", None, {"fileNameLineEdit": f[name]}))
    for name in ("text.txt", "tiny.iq", "empty.iq", "bytes.dat"):
        out.append(("qxBitCompact", None, {"fileNameLineEdit": f[name]}))
    return out


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as fh:
        for chunk in iter(lambda: fh.read(MiB), b""):
            h.update(chunk)
    return h.hexdigest()


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", required=True, help="build folder with bin/jobrun_<program>")
    p.add_argument("--only", nargs="*", help="programs to run (default all)")
    args = p.parse_args()
    bench_bin = os.path.join(os.path.abspath(args.build), "bin")
    with tempfile.TemporaryDirectory() as inputs_dir, tempfile.TemporaryDirectory() as work:
        files = make_inputs(inputs_dir)
        for prog, block, fields in jobs(files):
            if args.only and prog not in args.only:
                continue
            # Each job reads copies of its inputs in an empty folder, so that
            # every file left there afterwards is an output.
            folder = os.path.join(work, "job")
            os.mkdir(folder)
            local = {}
            for key, value in fields.items():
                if value in files.values():
                    copy = os.path.join(folder, os.path.basename(value))
                    if not os.path.exists(copy):
                        shutil.copyfile(value, copy)
                    local[key] = copy
                else:
                    local[key] = value
            inputs = {os.path.basename(v) for v in local.values() if v.startswith(folder)}
            argv = [os.path.join(bench_bin, "jobrun_" + prog)]
            if block is not None:
                argv += ["--setting", "Params/BlockSize=%d" % block]
            argv += ["--hidden"] + ["%s=%s" % kv for kv in local.items()]
            # SoX dithers with random noise; -R makes its runs repeatable.
            r = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, SOX_OPTS="-R"))
            # jobrun's line ends with the end message
            parts = r.stdout.split()
            end = parts[-1] if parts else r.stderr.strip()
            label = "%s %s %s" % (prog, "block=%s" % block if block else "",
                                  " ".join("%s=%s" % (k, os.path.basename(v) if v.startswith(folder) else v[:40])
                                           for k, v in local.items()))
            print("%s -> %s" % (label, end))
            for root, _, names in sorted(os.walk(folder)):
                for name in sorted(names):
                    rel = os.path.relpath(os.path.join(root, name), folder)
                    if rel not in inputs:
                        print("    %s %s %d" % (digest(os.path.join(root, name)), rel,
                                                os.path.getsize(os.path.join(root, name))))
            shutil.rmtree(folder)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
