#include "host/host_file.h"
