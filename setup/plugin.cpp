// The package's plug-in library: loaded before the wizard or the silent installation, released
// at exit.
#include "plugin.h"

#include "alloc.h"
#include "file_io.h"
#include "integration.h"
#include "state.h"

namespace {

// Writes the plug-in image from memory to a temporary file, loads that as a library and calls its
// functions by ordinal. Without a loaded module CallPluginHook returns the caller's default, so
// callers need not check for a plug-in. The file stays on disk while the library is loaded, and
// UnloadPlugin removes it.
void ForgetPluginImage()
{
    FreeBlock(&g_setup.pluginImage.data);
    g_setup.pluginImage.length = 0;
}

} // namespace

void LoadPlugin()
{
    RecordBlock& image = g_setup.pluginImage;
    if (g_setup.pluginModule || !image.data || image.length == 0)
        return;
    HANDLE file = CreateTempFile(g_setup.pluginPath, "tmp%d.tmp");
    if (file == INVALID_HANDLE_VALUE) {
        g_setup.pluginPath[0] = 0;
        return;
    }
    bool written = WriteFileBytes(file, image.data, image.length) == kFileOk;
    CloseFileHandle(file);
    // The image is released even when the write failed, so a later call finds no data and returns
    // at once.
    ForgetPluginImage();
    if (written) {
        // Keeps the system from showing its own error boxes if loading fails; the earlier mode is
        // restored afterwards.
        UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        g_setup.pluginModule = LoadLibraryA(g_setup.pluginPath);
        SetErrorMode(mode);
    }
    if (!g_setup.pluginModule) {
        DeleteFileA(g_setup.pluginPath);
        g_setup.pluginPath[0] = 0;
        return;
    }
    CallPluginHook(kHookLoad, nullptr, 0);
}

void UnloadPlugin()
{
    if (g_setup.pluginModule) {
        // The order matters: the hook needs the library still loaded, and Windows refuses to
        // delete the file until it is freed.
        CallPluginHook(kHookUnload, nullptr, 0);
        FreeLibrary(g_setup.pluginModule);
        g_setup.pluginModule = nullptr;
    }
    if (g_setup.pluginPath[0]) {
        DeleteFileA(g_setup.pluginPath);
        g_setup.pluginPath[0] = 0;
    }
}

intptr_t CallPluginHook(int ordinal, void* argument, intptr_t defaultResult)
{
    if (!g_setup.pluginModule)
        return defaultResult;
    FARPROC proc = GetProcAddress(g_setup.pluginModule, MAKEINTRESOURCEA(ordinal));
    if (!proc)
        return defaultResult;
    PluginHookProc hook = reinterpret_cast<PluginHookProc>(reinterpret_cast<void*>(proc));
    return static_cast<intptr_t>(
        hook(&g_setup.context, reinterpret_cast<uintptr_t>(argument)));
}
