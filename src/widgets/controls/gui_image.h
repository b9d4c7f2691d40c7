// gui_image: one named picture, whose name a provider gives for the
// widget's id at every draw, placed per axis in the widget's bounds at the
// widget's opacity.
#pragma once

#include "gui_providers.h"
#include "gui_theme.h"
#include "gui_widget.h"

#include <memory>

class gui_image : public gui_widget {
public:
    // owns_provider: the image deletes the provider with itself. Without a
    // provider the image has no art.
    gui_image(int id, gui_image_provider* provider, gui_widget* parent, pos_t h_pos, pos_t v_pos, bool keep_aspect,
              bool owns_provider);
    gui_image(gui_image_provider* provider, gui_widget* parent, pos_t h_pos, pos_t v_pos, bool keep_aspect,
              bool owns_provider);

    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void minimum_width(int& out) override;   // the art's width times scale
    // keep_aspect: the offered width at the art's proportions; otherwise the
    // art's height times scale.
    void minimum_height(int width, int& out) override;

    pos_t h_pos;
    pos_t v_pos;
    float scale = 1.0f;   // of the minimum size
    bool keep_aspect;
    bool owns_provider;
    gui_image_provider* provider;

private:
    std::string art();
    std::unique_ptr<gui_image_provider> m_owned;   // the provider when owned
};
