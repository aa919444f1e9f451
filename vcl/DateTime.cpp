// DateTime
