#pragma once
// The database catalogue and the data engine through which the data access opens databases.
#include "data/engine/CR.Data.Engine.h"
#include "data/models/CR.Model.h"
