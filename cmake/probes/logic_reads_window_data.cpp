// Logic reaching for the windows' data module: this file must not build.
#include "ui/data_module.h"
#include "exchange/order_upload.h"

void LogicThatReadsTheWindowsData()
{
    DataModule();
}
