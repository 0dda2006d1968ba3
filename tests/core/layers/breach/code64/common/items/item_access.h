#pragma once
#include "rules/evaluator.h"
