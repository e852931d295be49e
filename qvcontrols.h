// What a program of its own needs to start with the controls (QvControls::controls):
//
//   the four controls        ShadowText, ActiveText, ShadowButton, GraphicButton
//   the dialog               QvpDialog, its drawing area, New<>, message boxes,
//                            runDialog and closeDialog
//   the backend choice       makeDefaultBackend, setBackend
//   the start-up roles       Roles, startProgram, addExitProcedure, ERRORLEVEL
//   the standard handler     ErrorSys (runtime errors to the error dialog and log)
//   the colours              rgbColour, GraMakeRGBColor, HSB conversion, colour codes
//   screen readers           a11y::startBridge
//
// docs/using-the-controls.md walks through a whole program; examples/hello_dialog.cpp is one.
#pragma once

#include "colour/hsb.h"
#include "colour/rgb.h"
#include "controls/ActiveText.h"
#include "controls/GraphicButton.h"
#include "controls/ShadowButton.h"
#include "controls/ShadowText.h"
#include "errors/ErrorSys.h"
#include "platform/a11y/bridge.h"
#include "platform/backend/select.h"
#include "platform/draw/colours.h"
#include "platform/gui/app.h"
#include "platform/gui/boxes.h"
#include "platform/gui/dialog_loop.h"
#include "platform/gui/window.h"
#include "platform/runtime/error.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/value.h"
