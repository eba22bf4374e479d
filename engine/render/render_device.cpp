/*
 * Owns the one GPU adapter and the one device, and ties the device to the render lock so that
 * taking the lock enters it on that thread.
 */
#include "engine/render/render_device.h"

#include "engine/foundation/system/render_lock.h"

namespace XK {
namespace {

std::unique_ptr<IGpuSystem> g_system;
std::unique_ptr<IGpuDevice> g_device;

void Acquired(void* user) { static_cast<IGpuDevice*>(user)->EnterThread(); }
void Releasing(void* user) { static_cast<IGpuDevice*>(user)->LeaveThread(); }

}  // namespace

IGpuSystem* xk_Render_System() { return g_system.get(); }
IGpuDevice* xk_Render_Device() { return g_device.get(); }

void xk_Render_SetSystem(std::unique_ptr<IGpuSystem> system) {
  xk_Render_ReleaseDevice();
  g_system = std::move(system);
}

void xk_Render_SetDevice(std::unique_ptr<IGpuDevice> device) {
  xk_Render_ReleaseDevice();
  g_device = std::move(device);
  if (!g_device) return;
  RenderLockHooks hooks;
  hooks.acquired = Acquired;
  hooks.releasing = Releasing;
  hooks.user = g_device.get();
  xk_RenderLock_SetHooks(&hooks);
}

void xk_Render_ReleaseDevice() {
  if (!g_device) return;
  // Unhook first: the hooks hold a raw pointer to the device, so a lock taken after the reset
  // would call into a destroyed object.
  xk_RenderLock_SetHooks(nullptr);
  g_device.reset();
}

void xk_Render_ReleaseSystem() {
  xk_Render_ReleaseDevice();
  g_system.reset();
}

}  // namespace XK
