#pragma once
// Readable Qt values in test failures: every test program includes this
// first (cmake/Ovra.cmake), so GoogleTest prints "text" instead of the bytes
// of the object, and a QStringList as its texts.

#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
