// The names of a job's outputs: made from the path of its input (as the file
// field gives it) and placed in the input's folder. Every program names its
// outputs by one of these rules.
#pragma once

#include <QString>

namespace outputname {

// "<folder>/<prefix><file name>".
QString prefixed(const QString &input, const QString &prefix);
// "<folder>/<name up to its last dot><tag>.<what follows that dot>"; a name
// without a dot keeps the dot after the tag.
QString tagged(const QString &input, const QString &tag);
// "<folder>/<name up to its first dot><tag>.<what follows that dot>"; a name
// without a dot keeps the dot after the tag.
QString taggedAtFirstDot(const QString &input, const QString &tag);
// "<folder>/<name up to its last dot>.<suffix>".
QString withSuffix(const QString &input, const QString &suffix);
// "<folder>/<file name><ending>".
QString appended(const QString &input, const QString &ending);
// The sum of two inputs: "<folder of input 1>/sum_<name 1 up to its first
// dot>_<name 2 up to its first dot>.<what follows the last dot of name 1>".
QString sum(const QString &input1, const QString &input2);

} // namespace outputname
