// How each format the OpenGL device stores maps onto OpenGL: storage, upload layout (the CPU
// bytes are used as they are, no conversion) and the swizzle that gives the sampled channels.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/gpu/gpu_types.h"

namespace XK {

struct GlFormat {
  GLenum internalFormat;  // 0: not stored by this device
  GLenum format, type;    // upload layout; format 0 with a compressed internal format
  GLint swizzle[4];
  bool compressed;
};

GlFormat xk_Gl_Format(GpuFormat format);

}  // namespace XK
