#include "context/context_seams.h"
