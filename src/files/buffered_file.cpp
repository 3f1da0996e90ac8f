#include "files/buffered_file.h"

#include "host/module.h"
