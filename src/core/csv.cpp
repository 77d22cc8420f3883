#include "core/csv.h"

#include <QSaveFile>

namespace csv {

QString Field(const QString &value)
{
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
                       || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Row(const QStringList &fields)
{
    QStringList line;
    line.reserve(fields.size());
    for (const QString &f : fields)
        line << Field(f);
    return line.join(QLatin1Char(','));
}

bool WriteFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error)
{
    QSaveFile file(path);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, why);
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QByteArray text("\xEF\xBB\xBF");
    const QByteArray lineEnd("\r\n");
    text += Row(header).toUtf8() + lineEnd;
    for (const QStringList &row : rows)
        text += Row(row).toUtf8() + lineEnd;
    if (file.write(text) != text.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace csv
