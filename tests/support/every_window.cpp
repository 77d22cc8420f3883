/*
 * Builds the list that lets a test open the client's windows one by one: each entry pairs a label
 * with a function that constructs a fresh window and hands its ownership to the caller. Building
 * the list constructs no window; that happens when an entry's function is called. Windows without
 * constructor arguments come from one template, the others from small lambdas. The paging state
 * and the order writer are kept in the EveryWindow object, so it must outlive the functions it
 * returned.
 */
#include "every_window.h"

#include "app/_mainf.h"
#include "exchange/_downloadf.h"
#include "exchange/_downloadtimetablef.h"
#include "exchange/_uploadf.h"
#include "exchange/order_download.h"
#include "masterdata/_CapFromToYearF.h"
#include "masterdata/_InitLookupsF.h"
#include "masterdata/_allocchartf.h"
#include "masterdata/_capquotaf.h"
#include "masterdata/_capt_lookupstrf.h"
#include "masterdata/_capt_schemef.h"
#include "masterdata/_capt_usersf.h"
#include "masterdata/_capt_weeksf.h"
#include "masterdata/_datef.h"
#include "masterdata/_lookupstrf.h"
#include "masterdata/_t_schemef.h"
#include "masterdata/_t_usersf.h"
#include "masterdata/_t_weeksf.h"
#include "orders/_CapFromToWeekF.h"
#include "orders/_WeekRangeF.h"
#include "orders/_availf.h"
#include "orders/_capt_ordersf.h"
#include "orders/_capt_qhf.h"
#include "orders/_previewf.h"
#include "orders/_t_ordersf.h"
#include "orders/_t_qhf.h"
#include "orders/_weekdemandf.h"
#include "orders/_weeklookupf.h"
#include "ui/_PassWord.h"
#include "ui/data_module.h"

using namespace ovra;

namespace testui {

namespace {

// Returns a factory, not a window, so each call gives a new T. T needs a default constructor and
// must derive from QWidget, because the unique_ptr<T> converts to unique_ptr<QWidget> on return.
template <typename T>
std::function<std::unique_ptr<QWidget>()> make()
{
    return [] { return std::make_unique<T>(); };
}

} // namespace

// The download window's writer is made when first needed, with the database open.
struct EveryWindow::Parts {
    std::unique_ptr<DatabaseOrderWriter> writer;
    OrderPaging paging;
    DatabaseOrderWriter &Writer()
    {
        // Later calls return the same writer, so download windows opened through one EveryWindow
        // share it.
        if (!writer)
            writer = std::make_unique<DatabaseOrderWriter>(DataModule());
        return *writer;
    }
};

EveryWindow::EveryWindow() : m_parts(std::make_unique<Parts>()) {}

// Defaulted here, where Parts is a complete type; unique_ptr could not delete the type that the
// header only declares.
EveryWindow::~EveryWindow() = default;

std::vector<WindowCase> EveryWindow::cases()
{
    // The lambdas below copy this raw pointer, which stays valid only as long as the EveryWindow
    // does.
    Parts *parts = m_parts.get();
    return {
        {"day and night orders", make<Tt_ordersf>()},
        {"day and night entry", make<Tcapt_ordersf>()},
        {"flow rate orders", make<Tt_qhf>()},
        {"flow rate entry", make<Tcapt_qhf>()},
        {"week demand", [] { return std::make_unique<Tweekdemandf>(3); }},
        {"preview",
         [parts] {
             // The page callback draws nothing and the printer callback returns null, so the
             // preview is built without a document or a printer behind it.
             return std::make_unique<Tpreviewf>(
                 parts->paging, [](print::Canvas &, int, int, int) {},
                 []() -> QPrinter * { return nullptr; });
         }},
        {"time available", make<Tavailf>()},
        {"week time table pick", make<Tweeklookupf>()},
        {"week range", make<TWeekRangeF>()},
        {"copy week", make<TCapFromToWeekF>()},
        {"users", make<Tt_usersf>()},
        {"user entry", make<Tcapt_usersf>()},
        {"quota", make<Tcapquotaf>()},
        {"copy users", make<TCapFromToYearF>()},
        {"allocation charts", make<Tallocchartf>()},
        {"schemes", make<TT_SCHEMEF>()},
        {"scheme entry", make<Tcapt_schemef>()},
        {"week time table", make<Tt_weeksf>()},
        {"week entry", make<Tcapt_weeksf>()},
        {"first day of week 1", make<Tdatef>()},
        {"lookups", make<Tlookupstrf>()},
        {"lookup entry", make<Tcapt_lookupstrf>()},
        {"initialise lookups", make<TInitLookupsF>()},
        {"upload", make<Tuploadf>()},
        {"download orders", [parts] { return std::make_unique<Tdownloadf>(parts->Writer()); }},
        {"download time table", make<Tdownloadtimetablef>()},
        {"password", make<TPassWordDlg>()},
        {"main window", make<Tmainf>()},
    };
}

} // namespace testui
