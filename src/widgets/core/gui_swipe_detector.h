// gui_swipe_detector: two small detectors a widget feeds from its own click
// handlers. gui_swipe_gesture_detector tells a quick straight flick along
// one axis and its sense; gui_swipe_drag_gesture_detector tells, early in a
// drag, the direction the pointer set off in, so a slider or a button can
// hand a press that crosses it up to its ancestors. Times come from xtim.
// Main thread only.
#pragma once

// The widget's own click handlers, forwarded.
class gui_gesture {
public:
    virtual void inform_click_down(float x, float y, int button, int clicks) = 0;
    virtual void inform_click_drag(float x, float y, int button) = 0;
    virtual void inform_click_up(float x, float y, int button) = 0;
    virtual void inform_click_cancel(int button) = 0;

protected:
    ~gui_gesture() = default;   // never deleted through this interface
};

// Button 0 only; asked at the release.
class gui_swipe_gesture_detector : public gui_gesture {
public:
    void inform_click_down(float x, float y, int button, int clicks) override;
    void inform_click_drag(float x, float y, int button) override;
    void inform_click_up(float, float, int) override {}
    void inform_click_cancel(int) override {}
    bool is_a_v_swipe() const;
    bool is_a_h_swipe() const;
    int swipe_dir() const;   // -1 or 1; 1 is up or right; ignores the verdict

private:
    float m_last_x = 0, m_last_y = 0;
    float m_vx = 0, m_vy = 0;   // the last drag sample, points per second
    int m_verdict = 0;          // 0 undecided, 1 swipe so far, 2 not a swipe
};

// Any button.
class gui_swipe_drag_gesture_detector : public gui_gesture {
public:
    void inform_click_down(float x, float y, int button, int clicks) override;
    void inform_click_drag(float x, float y, int button) override;
    void inform_click_up(float, float, int) override { m_decided = false; }
    void inform_click_cancel(int) override { m_decided = false; }
    void cancel_gesture() { m_decided = false; }
    bool is_a_v_swipe(bool strict) const;
    bool is_a_h_swipe(bool strict) const;
    float angle() const { return m_angle; }   // degrees: 0 up, 90 right, 180 down, 270 left

private:
    float m_down_x = 0, m_down_y = 0;
    float m_last_x = 0, m_last_y = 0;
    float m_down_time = 0;
    float m_angle = 0;
    bool m_decided = false;
};
