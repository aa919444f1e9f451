// FormRender
