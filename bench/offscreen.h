#pragma once
// The benchmarks' windows run on Qt's offscreen platform, which cannot hand a window's size
// limits on to a window system and warns "This plugin does not support propagateSizeHints()"
// whenever a shown window's limits change (once for each editor the benchmark opens). The
// warning says nothing about the run, so the benchmarks drop it and pass every other message on.
#include <QString>
#include <QtGlobal>

namespace bench {

inline QtMessageHandler g_nextMessageHandler = nullptr;

inline void dropOffscreenSizeHintWarning()
{
    g_nextMessageHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                     const QString& text) {
        if (text != QLatin1String("This plugin does not support propagateSizeHints()"))
            g_nextMessageHandler(type, context, text);
    });
}

} // namespace bench
