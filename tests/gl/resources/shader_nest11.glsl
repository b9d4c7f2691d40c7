level 11
