#include "gui_defer.h"

#include <cstddef>

std::vector<gui_defer*> gui_defer::sDeferred;

gui_defer::gui_defer()
{
    sDeferred.push_back(this);
}

void gui_defer::do_all_deferred_work()
{
    // By index: work may queue further items, which moves the storage.
    for (std::size_t i = 0; i < sDeferred.size(); ++i) {
        gui_defer* item = sDeferred[i];
        item->do_deferred_work();
        delete item;
    }
    sDeferred.clear();
}

void gui_defer::withdraw(gui_defer* item)
{
    // A run in progress reads the queue by index; an item withdrawn is one not
    // yet run, behind the one running, so none is skipped.
    std::erase(sDeferred, item);
}

void gui_defer::reset()
{
    std::vector<gui_defer*> items;
    items.swap(sDeferred);
    for (gui_defer* item : items) delete item;
}
