#pragma once
// What the presentation that shows an output's message alerts asks of them: whether its message
// option is on, and switching it together with handing over the queue.
#include "presentation/tokens/CR.MessageAlerts.h"

class TktPresentation;

bool PresentationMessageAlertsEnabled(TktPresentation& Presentation);
void EnablePresentationMessageAlerts(TktPresentation& Presentation, bool Value,
                                     TktMessageAlerts* MessageAlerts);
