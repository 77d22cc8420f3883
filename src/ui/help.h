#pragma once
// Help documents: PDF files in docs/ beside the program, opened in the PDF
// reader of the settings file or, failing that, the desktop's PDF viewer.

#include <QString>

// The documents and the windows they belong to.
namespace HelpDoc {
inline constexpr char MainForm[] = "zivuvedura_main_form.pdf";
inline constexpr char SchemeSetup[] = "zivuvedura_schemesetup_form.pdf";
inline constexpr char Users[] = "zivuvedura_users.pdf";
inline constexpr char WeeklyTimetable[] = "zivuvedura_weekly_timetable.pdf";
inline constexpr char WaterOrders[] = "zivuvedura_water_orders.pdf";
inline constexpr char UploadWaterOrders[] = "zivuvedura_upload_water_orders.pdf";
inline constexpr char DownloadWaterOrders[] = "zivuvedura_download_water_orders.pdf";
inline constexpr char WaterOrdersQh[] = "zivuvedura_water_orders_qh.pdf";
inline constexpr char UploadWaterOrdersQh[] = "zivuvedura_upload_water_orders_qh.pdf";
inline constexpr char Canals[] = "zivuvedura_canals.pdf";
} // namespace HelpDoc

// Opens one document and returns at once: AppDir + PDFReader is started with
// AppDir + "docs" + separator + name as its one argument. A PDFReader that is
// an absolute path is used as it is. When the reader is not there or does not
// start, the desktop's default viewer opens the document; when there is none
// either, an information box names the document and says so. Both are started
// through UiHooks().HelpLauncher.
void ShowHelpDocument(const QString &name);
// What a desktop without a PDF viewer is told: the document, what to install
// and the PDFReader setting that names a viewer.
QString NoPdfViewerText(const QString &document);

// The full path of a document as ShowHelpDocument builds it.
QString HelpDocumentPath(const QString &name);
