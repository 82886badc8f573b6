#pragma once
// The kinds of alerts: which output a message runs on, how it is displayed and what ends it.
// Their ordinals are stored in the Alerts database.
#include "base/core/KT.TypInfo.h"

#include <cstdint>

enum class TktAlertType : uint8_t { atLive, atFoldBack, atAlt };
KT_ENUM_INFO("CR.AlertTypes", TktAlertType, atLive, atFoldBack, atAlt)
enum class TktAlertDisplayType : uint8_t { dtStatic, dtScrolling, dtScrollIfNeeded };
KT_ENUM_INFO("CR.AlertTypes", TktAlertDisplayType, dtStatic, dtScrolling, dtScrollIfNeeded)
enum class TktAlertEndType : uint8_t { etManual, etDuration, etTimeToken };
KT_ENUM_INFO("CR.AlertTypes", TktAlertEndType, etManual, etDuration, etTimeToken)
