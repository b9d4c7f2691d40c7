#include "UTL_translate.h"

#include <gtest/gtest.h>

TEST(Translate, UntranslatedTextStandsForItself)
{
    EXPECT_EQ("I could not initialize network services.",
              UTL_translate_string("I could not initialize network services.", 0));
}
