// The handle slot of a wrapper that owns the handles it is given and only borrows the ones it is
// made for (drawing objects, device contexts, menus), and the wrappers that FromHandle makes for
// handles it finds.
#pragma once

#include <windows.h>

#include <vector>

// Puts handle into the empty slot, owned from then on. FALSE (and nothing changes) when the slot
// holds a handle already or handle is null.
template <typename Handle>
BOOL TakeHandle(Handle& slot, BOOL& owned, Handle handle)
{
    if (slot || !handle)
        return FALSE;
    slot = handle;
    owned = TRUE;
    return TRUE;
}

// Empties the slot without deleting its handle; returns the handle it held.
template <typename Handle>
Handle GiveUpHandle(Handle& slot, BOOL& owned)
{
    Handle handle = slot;
    slot = NULL;
    owned = FALSE;
    return handle;
}

// The wrappers FromHandle made on one thread, deleted together by DeleteTempMap.
template <typename Wrapper>
class TempWrappers
{
public:
    Wrapper* Keep(Wrapper* wrapper)
    {
        m_wrappers.push_back(wrapper);
        return wrapper;
    }
    void DeleteAll()
    {
        for (Wrapper* wrapper : m_wrappers)
            delete wrapper;
        m_wrappers.clear();
    }

private:
    std::vector<Wrapper*> m_wrappers;
};
