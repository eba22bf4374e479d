#pragma once
// The engine's GPU adapter and device. The engine's start-up creates the adapter object
// (the device-object hook); the display (display.h) creates the device on it, resets it and
// releases it at shut-down. Every other file of the renderer reaches the device through
// xk_Render_Device(), under the render lock.

#include <memory>

#include "platform/gpu/gpu.h"

namespace XK {

// The adapter, or null before start-up. Main thread.
IGpuSystem* xk_Render_System();
// The device, or null before the display started. Calls on it need the render lock.
IGpuDevice* xk_Render_Device();

// Replaces the adapter (start-up; tests give a fake one). Releases any device first.
void xk_Render_SetSystem(std::unique_ptr<IGpuSystem> system);
// Takes the device the display created and hooks it to the render lock, so the context is
// current on whichever thread holds the lock. Call with the lock held by this thread or free.
void xk_Render_SetDevice(std::unique_ptr<IGpuDevice> device);
// Destroys the device (display release at shut-down); the adapter stays.
void xk_Render_ReleaseDevice();
// Destroys device and adapter.
void xk_Render_ReleaseSystem();

}  // namespace XK
