// The interface between the frameserver and its plug-ins: clips, frames, script values and the
// environment. Everything a plug-in uses of it is inline, so a plug-in links against nothing but the
// C++ standard library; the environment is abstract and implemented by the host.
//
// One include for all of it; each concept has a header of its own.
#pragma once

#include "host/clip_value.h"
#include "host/environment.h"
#include "host/plugin_export.h"
#include "host/ref_handle.h"
#include "host/video_frame.h"
#include "host/video_info.h"
