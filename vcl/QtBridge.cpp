// QtBridge
