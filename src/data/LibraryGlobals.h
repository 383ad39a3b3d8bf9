#pragma once
// The library's global form references. The library's load routine creates
// the two search dialogs (owned by the library) and LibExit releases them;
// forms find them here. Null before the dialogs exist and after LibExit.
class TF_PesquisaGlobal7;
class TF_PesquisaGlobal7Report;

extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;
