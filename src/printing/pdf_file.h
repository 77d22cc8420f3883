#pragma once
// A PDF file written whole or not at all: the pages go into a file beside the
// target, which takes its place only when the document was finished. A failed
// run leaves no half PDF behind and an earlier file as it was.

#include <QString>

#include <functional>

class QPrinter;

namespace ovra {

// Runs body on an A4 PDF printer and puts the file in place; raises
// std::runtime_error (folder missing, not writable) or what body raises.
void PrintPdfFile(const QString &target, const std::function<void(QPrinter &printer)> &body);

} // namespace ovra
