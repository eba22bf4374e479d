#pragma once
// The background loader thread: while the application's loading threads run, texture files are
// not decoded on them. xk_Texture_Load reads a file's bytes, makes an empty image and queues it;
// the loader thread decodes queued images and rebuilds the materials that waited for them.
//
// Owner: the application's loading threads start it first and stop it last. Producers: the
// threads that load textures and build materials. Consumer: the loader thread, which serves
// images before materials and, when stopped, drains both queues before it ends. One lock guards
// both queues; decoding and rebuilding run outside it. Every function may be called from any
// thread.

namespace XK {
class Material;
}
struct xkImage;

// Starts the thread (nothing if it runs). If it cannot start, loading stays synchronous.
void xk_ImageLoader_Start();
// Stops the thread after it has drained both queues; nothing if none runs.
void xk_ImageLoader_Stop();
// Queues an image for decoding. The queue holds no reference: destroying the image takes it off
// (xk_ImageLoader_UnqueueImage).
void xk_ImageLoader_QueueImage(xkImage* image);
// Takes the image off the queue; if the loader thread is decoding it, returns once that decode
// has ended. Called when the image is destroyed; the caller must not hold the render lock, which
// the decode may be waiting for.
void xk_ImageLoader_UnqueueImage(xkImage* image);
void xk_ImageLoader_QueueMaterial(XK::Material* material);
// Makes a pending image ready (moving it to the front of the queue); returns when it is decoded
// or its decode failed.
void xk_ImageLoader_WaitForImage(xkImage* image);
void xk_ImageLoader_BeginSynchronous();
void xk_ImageLoader_EndSynchronous();
// True while the loader runs and no synchronous section is open.
bool xk_ImageLoader_IsDeferring();
// True when the loader does not run or the image is loaded.
bool xk_ImageLoader_IsImageReady(const xkImage* image);
// Copies up to `capacity` queued images, front first; returns how many are queued.
int xk_ImageLoader_QueuedImages(xkImage** out, int capacity);
// Whether the loader thread runs.
bool xk_ImageLoader_IsRunning();

// The materials layer installs how a queued material is rebuilt (layered materials build their
// passes again); without it queued materials are dropped.
void xk_ImageLoader_SetMaterialRebuild(void (*rebuild)(XK::Material* material));
// Prepares the loader's state at engine start-up: no thread, empty queues, no synchronous section.
void xk_ImageLoader_Init();
// Releases what the loader holds at engine shut-down (stops a running thread first, which drains
// the queues).
void xk_ImageLoader_Shutdown();
