// FormLoader
