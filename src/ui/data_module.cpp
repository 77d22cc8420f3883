/*
 * Holds one pointer to the data module; SetDataModule replaces it without deleting the previous
 * one.
 */
#include "ui/data_module.h"

#include <stdexcept>

namespace {

Tdm *runData = nullptr;

} // namespace

Tdm &DataModule()
{
    if (!runData)
        throw std::logic_error("no data module is open");
    return *runData;
}

bool HasDataModule()
{
    return runData != nullptr;
}

void SetDataModule(Tdm *data)
{
    runData = data;
}
