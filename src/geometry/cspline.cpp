#include "cspline.h"

void cspline::set_coeff(float p0, float m0, float p1, float m1)
{
    // the slopes' sum is rounded to a float before the double sums, so the
    // coefficients stay bit for bit those segments were always fitted with
    const float m_sum = m0 + m1;
    A = float(2.0 * p0 - 2.0 * p1 + m_sum);
    B = float(-3.0 * p0 + 3.0 * p1 - 2.0 * m0 - double(m1));
    C = m0;
    D = p0;
}
