/*
 * Hands every caller the same hook table, created on first use.
 */
#include "masterdata/masterdata_hooks.h"

MasterdataWindowHooks &MasterdataHooks()
{
    static MasterdataWindowHooks hooks;
    return hooks;
}
