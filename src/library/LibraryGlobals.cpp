/*
 * Defines the single-select search dialog's reference, null until created.
 */
#include "LibraryGlobals.h"

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;
