#pragma once
// RegisterGpuFunctions: the gpu_* built-ins (render and sampler states, the
// state stack, whole states over ds_maps, scissor, sprite culling, depth),
// draw_flush and draw_texture_flush, with the matrix and light built-ins in
// their place of the registration order.

void RegisterGpuFunctions();
