/*
 * Passes both calls straight on to the presentation; the queue pointer is handed over as given,
 * null included, after the option has been set.
 */
#include "presentation/alerts/CR.MessageAlertsPresentation.h"

#include "presentation/show/CR.Presentation.h"

bool PresentationMessageAlertsEnabled(TktPresentation& Presentation) {
    return Presentation.MessageAlertOptionEnabled();
}

void EnablePresentationMessageAlerts(TktPresentation& Presentation, bool Value,
                                     TktMessageAlerts* MessageAlerts) {
    Presentation.SetMessageAlertOptionEnabled(Value);
    Presentation.SetOrUpdateMessageAlerts(MessageAlerts);
}
