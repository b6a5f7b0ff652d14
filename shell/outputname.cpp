/*
 * Builds output paths from an input path by text alone: QFileInfo makes the folder absolute and
 * splits the name, and nothing is created or tested for existence.
 */
#include "outputname.h"

#include <QFileInfo>

namespace outputname {

QString prefixed(const QString &input, const QString &prefix)
{
    const QFileInfo info(input);
    return info.absolutePath() + QLatin1Char('/') + prefix + info.fileName();
}

QString tagged(const QString &input, const QString &tag)
{
    const QFileInfo info(input);
    // "/d/a.b.iq" with the tag "_x" gives "/d/a.b_x.iq".
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + tag + QLatin1Char('.')
           + info.suffix();
}

QString taggedAtFirstDot(const QString &input, const QString &tag)
{
    const QFileInfo info(input);
    // "/d/a.b.iq" with the tag "_x" gives "/d/a_x.b.iq": the tag goes before the first dot.
    return info.absolutePath() + QLatin1Char('/') + info.baseName() + tag + QLatin1Char('.')
           + info.completeSuffix();
}

QString withSuffix(const QString &input, const QString &suffix)
{
    const QFileInfo info(input);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + suffix;
}

QString appended(const QString &input, const QString &ending)
{
    return QFileInfo(input).absoluteFilePath() + ending;
}

QString sum(const QString &input1, const QString &input2)
{
    const QFileInfo info1(input1);
    // "/d/a.b.iq" and "/e/c.d.iq" give "/d/sum_a_c.iq"; the second input lends only its name.
    return info1.absolutePath() + QStringLiteral("/sum_") + info1.baseName() + QLatin1Char('_')
           + QFileInfo(input2).baseName() + QLatin1Char('.') + info1.suffix();
}

} // namespace outputname
