/*
 * Defines the shared search dialog pointer, null until something assigns it.
 */
#include "SharedSearchDialog.h"

TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;
