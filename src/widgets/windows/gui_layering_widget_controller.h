// gui_layering_widget_controller: stacks its child controllers' root
// widgets as layers over a base layer, all on one gui_layering_widget (its
// root widget). The newest layer is in front and takes the focus; removing
// it gives the focus back to the layer below. Show, hide and fade by id
// reach the base layer only.
// Main thread only.
#pragma once

#include "gui_widget_controller.h"

class gui_layering_widget;

class gui_layering_widget_controller : public gui_widget_controller {
public:
    explicit gui_layering_widget_controller(std::string name);

    // Both answer whether the focus request they end with was granted.
    bool add_layered_widget_controller(gui_widget_controller* c);
    bool remove_layered_widget_controller(gui_widget_controller* c);   // c is the caller's again

    void show_by_id(int id) override;
    void hide_by_id(int id) override;
    void set_opacity_by_id(int id, float a) override;
    gui_layering_widget* get_layers() const { return m_layers; }

protected:
    // A new root tree becomes the base layer in place of the old one, which
    // goes the deferred way as any replaced tree.
    gui_widget* place_root_widget(gui_widget* w) override;

private:
    gui_layering_widget* m_layers;   // the root widget
};
