/* What the test engine offers the tests beyond the engine interface. */
#ifndef SV_TEST_ENGINE_H
#define SV_TEST_ENGINE_H

#include "sv_engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The result the test engine gives for a message it claims (SV_TEST_ENGINE_HANDLE_MESSAGE). */
#define SV_TEST_ENGINE_HANDLED_RESULT 0x5A5A

/* Engine view controllers created and not yet destroyed. */
SV_ENGINE_EXPORT int SvTestEngineLiveControllers(void);

/* Sends a message to the plug-in registered under that name with the newest live engine, as the
 * app would; -100 when no such plug-in has a handler. */
SV_ENGINE_EXPORT int SvTestEngineSendPluginMessage(const char* plugin_name, const char* method, const char* argument);

#ifdef __cplusplus
}
#endif

#endif
