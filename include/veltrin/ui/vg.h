/* The GPU core: a flat C interface over OpenGL 3.3 core that owns every GL object of the
 * toolkit.
 *
 *   vg_open / vg_close          one core per process, bound to the context current at open
 *   vg_device, vg_error,
 *   vg_clear_error, vg_gl_error  driver name, the process-wide last error, pending GL errors
 *   vg_texture, vg_upload,
 *   vg_delete_texture           RGBA8 textures (the glyph atlases)
 *   vg_read_pixels              the default framebuffer's back buffer, bottom row first
 *   vg_background               the animated background
 *   vg_submit                   a batch of 64-float items (the canvas's commands, unchanged)
 *
 * Integers are 32-bit; nothing throws. A function that fails leaves a message in vg_error()
 * (and returns 0 where it returns anything); callers clear the error before a call and read it
 * after. Every drawing call saves the host's GL state and restores it before returning.
 * The OpenGL library is loaded at run time: nothing here links GL.
 */
#ifndef VELTRIN_UI_VG_H
#define VELTRIN_UI_VG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Floats per item and the item kinds that vg_submit reads from slot 0. */
#define VG_ITEM_FLOATS 64
#define VG_MAX_SHAPED_CLIPS 32
#define VG_SHADER_COUNT 7

/* The seven GLSL 3.30 core sources, in the order vg_open pairs them:
 * 0 full-screen triangle, 1 background, 2 blur pass, 3 item quad, 4 glass, 5 shapes, 6 text. */
extern const char* const veltrin_shaders[VG_SHADER_COUNT];

int32_t vg_open(const char* const* sources);
void vg_close(void);
const char* vg_device(void);
const char* vg_error(void);
void vg_clear_error(void);
uint32_t vg_gl_error(void);

uint32_t vg_texture(int32_t width, int32_t height);
/* Replaces a sub-rectangle of a texture with tightly packed RGBA8 rows. */
void vg_upload(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
               const void* pixels, int32_t byte_size);
void vg_delete_texture(uint32_t texture);
void vg_read_pixels(int32_t width, int32_t height, void* out, int32_t byte_size);

/* color and accent are 0xAARRGGBB words; their alpha is ignored. */
void vg_background(int32_t width, int32_t height, float time, int32_t grid, int32_t palette,
                   uint32_t color, uint32_t accent);

/* Draws item_count items of VG_ITEM_FLOATS floats each (float_count floats are readable at
 * items) into colour buffer draw_buffer (a GL enum such as GL_BACK or GL_COLOR_ATTACHMENT0) of
 * framebuffer (0 = default), which is width x height pixels and shows view_width x view_height
 * logical pixels. sigma is the backdrop blur in full-resolution pixels (0..32); the pointer is
 * in logical pixels. */
void vg_submit(const float* items, int32_t float_count, int32_t item_count, uint32_t framebuffer,
               uint32_t draw_buffer, int32_t width, int32_t height, float view_width,
               float view_height, float sigma, float pointer_x, float pointer_y);

#ifdef __cplusplus
}
#endif

#endif /* VELTRIN_UI_VG_H */
