#pragma once
// The library's multi-select search dialog, shared by its report forms: the
// library creates it at load and releases it at LibExit (null before and
// after, and outside the library, where a form brings its own).
class TF_PesquisaGlobal7Report;

extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;
