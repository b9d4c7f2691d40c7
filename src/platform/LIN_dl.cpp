/*
 * Opens the candidate libraries one after another and fills the caller's function pointers from
 * the first that has each required entry, emptying the slots before moving on from one that falls
 * short.
 */
#include "LIN_dl.h"

#include "WIN_say.h"

#include <cstdio>
#include <dlfcn.h>

void* LIN_dl_load(const char* const* names, const LIN_dl_function* table)
{
    for (const char* const* name = names; name && *name; ++name) {
        WIN_say("Trying '%s'\n", *name);
        dlerror();
        void* lib = dlopen(*name, RTLD_LAZY);
        if (!lib) continue;
        bool complete = true;
        for (const LIN_dl_function* row = table; row->name; ++row) {
            // A symbol's address may itself be null, so failure is judged by dlerror, which must
            // be cleared before each lookup.
            dlerror();
            void* address = dlsym(lib, row->name);
            if (const char* err = dlerror()) {
                WIN_say("Couldn't load symbol '%s': %s\n", row->name, err);
                // A missing optional entry leaves its slot untouched, so it reads as absent only
                // if it was null beforehand.
                if (!row->required) continue;
                // no slot may keep an address into the closed library
                for (const LIN_dl_function* r = table; r->name; ++r) *r->slot = nullptr;
                dlclose(lib);
                complete = false;
                break;
            }
            *row->slot = address;
        }
        if (complete) return lib;
    }
    return nullptr;
}
