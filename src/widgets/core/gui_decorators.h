// gui_decorators: the decorator kinds. Each gives any widget a background, a
// blurred backdrop, a rounded clip, a framed depth mask or a focus ring
// without a subclass. "Bounds" below are the decorated widget's; colours are
// slots of the colour table. Made with their widget and handed to its
// add_decorator. Main thread only, inside the draw walk.
#pragma once

#include "gui_decorator.h"
#include "gui_theme.h"

#include <string>

// Fills the whole bounds (only the scissor in force limits it).
class gui_decorator_solid_bkgnd : public gui_decorator {
public:
    gui_decorator_solid_bkgnd(gui_widget* w, int colour, float alpha);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context*, float, int const*) override {}

private:
    int m_colour;
    float m_alpha;
};

class gui_decorator_rounded_solid_bkgnd : public gui_decorator {
public:
    gui_decorator_rounded_solid_bkgnd(gui_widget* w, int radius, int colour, float alpha);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context*, float, int const*) override {}
    int radius() const { return m_radius; }
    int colour() const { return m_colour; }
    float alpha() const { return m_alpha; }

private:
    int m_radius;
    int m_colour;
    float m_alpha;
};

// Masks the four corners of the visible rectangle outside quarter circles of
// the radius in the depth buffer, so the widget and its subtree, drawn with
// depth testing, leave them untouched.
class gui_decorator_clipped_roundrect : public gui_decorator {
public:
    gui_decorator_clipped_roundrect(gui_widget* w, float radius);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context* ctx, float alpha, int const* visible) override;
    float radius() const { return m_radius; }

private:
    float m_radius;
};

// Blurs the visible rectangle in place before the widget and after its
// subtree; an amount of 0 skips that side.
class gui_decorator_blur : public gui_decorator {
public:
    gui_decorator_blur(gui_widget* w, float before, float after);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context* ctx, float alpha, int const* visible) override;

private:
    float m_before;
    float m_after;
};

class gui_decorator_focus_ring : public gui_decorator {
public:
    gui_decorator_focus_ring(gui_widget* w, std::string resource);
    void draw_before(OGL_draw_context*, float, int const*) override {}
    void draw_after(OGL_draw_context* ctx, float alpha, int const* visible) override;
    const std::string& resource() const { return m_resource; }

private:
    std::string m_resource;
};

// The mask picture goes into the depth buffer only; the subtree is drawn
// with depth testing; the frame picture is drawn on top afterwards.
class gui_decorator_depth_frame : public gui_decorator {
public:
    gui_decorator_depth_frame(gui_widget* w, std::string mask, std::string frame);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context* ctx, float alpha, int const* visible) override;
    const std::string& mask() const { return m_mask; }
    const std::string& frame() const { return m_frame; }

private:
    std::string m_mask;
    std::string m_frame;
};

class gui_decorator_tex_bkgnd : public gui_decorator {
public:
    gui_decorator_tex_bkgnd(gui_widget* w, std::string resource, float alpha, pos_t h, pos_t v);
    void draw_before(OGL_draw_context* ctx, float alpha, int const* visible) override;
    void draw_after(OGL_draw_context*, float, int const*) override {}
    const std::string& resource() const { return m_resource; }

private:
    std::string m_resource;
    float m_alpha;
    pos_t m_h;
    pos_t m_v;
};
