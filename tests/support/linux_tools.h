#pragma once
// The Linux programs the tests read results with (pdftotext, pdfinfo,
// python3, isql-fb). Wine starts a Linux program from a Windows one without
// letting it wait for the program or read its output, and the program then
// works on the test's files behind its back: a Windows test program starts
// none (the name is empty, and the start fails at once), and the build leaves
// out the cases that need one (WINE_SKIP).

#include <QString>

namespace testtool {

inline QString Program(const QString &name)
{
#ifdef _WIN32
    Q_UNUSED(name);
    return QString();
#else
    return name;
#endif
}

} // namespace testtool
