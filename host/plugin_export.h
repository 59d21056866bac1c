// The calling convention and export of the plug-in's entry, kept in one place.
// A 32-bit Windows host calls the entry as stdcall, which decorates it as _AvisynthPluginInit2@4;
// everywhere else the platform's default convention applies and the name stays plain.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define PLUGIN_CC __stdcall
#else
#define PLUGIN_CC
#endif

#if defined(_WIN32)
// The DLL's export table comes from host/plugin_exports.def: GCC's dllexport would name the entry
// AvisynthPluginInit2@4, without the underscore the host looks for.
#define PLUGIN_EXPORT extern "C"
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
