// gui_defer: a one-shot piece of work that cannot be done while the widget
// tree is being walked. Creating an item queues it; the controllers' frame
// driver runs and deletes every queued item once a frame, after drawing.
// Items live on the heap and are never deleted by their creator.
// Main thread only.
#pragma once

#include <vector>

class gui_defer {
public:
    gui_defer();   // appends to the queue
    gui_defer(const gui_defer&) = delete;
    gui_defer& operator=(const gui_defer&) = delete;
    virtual ~gui_defer() = default;   // does not leave the queue
    virtual void do_deferred_work() = 0;

    // Runs and deletes every item in creation order, those queued meanwhile
    // included, then empties the queue.
    static void do_all_deferred_work();
    // Takes an item out of the queue unrun; its caller deletes it.
    static void withdraw(gui_defer* item);
    // Tests: deletes the queued items without running them.
    static void reset();

    static std::vector<gui_defer*> sDeferred;
};
