#include "trace/TraceStore.h"

CTraceStore::CTraceStore()
{
    // The trace buffers are zero-filled and their texts empty by
    // construction; every condition starts enabled.
    for (auto& level : m_anCondEnabled)
        for (auto& v : level)
            v = 1;
    for (auto& level : m_anCondEnabledEdit)
        for (auto& v : level)
            v = 1;
}
