#pragma once
// The library's global form references. The library's load routine creates
// the two search dialogs (owned by the library) and LibExit releases them.
// Null before the dialogs exist and after LibExit.
class TF_PesquisaGlobal7;

extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;

// The multi-select dialog's reference is read by the report form, a layer
// below this one, so the reports layer declares it.
#include "SharedSearchDialog.h"
